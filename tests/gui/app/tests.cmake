# Qt Test programs of gui/app.
