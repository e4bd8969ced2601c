# The property grid's in-place editors and the instrument and channel dialogs.
lumora_gui_test(property_dialogs_test view/PropertyDialogsTest.cpp harmony/DialogDriver.h)
lumora_gui_test(property_grid_editors_test view/PropertyGridEditorsTest.cpp harmony/DialogDriver.h)
