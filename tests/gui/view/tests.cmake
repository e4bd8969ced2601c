# Qt Test programs of gui/view.
