# Qt Test programs of gui/harmony.
