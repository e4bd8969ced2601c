# Qt Test programs of gui/app.
lumora_gui_test(main_window_test app/MainWindowTest.cpp app/ScriptedServices.h app/WindowFixture.h)
lumora_gui_test(window_editing_test app/EditingTest.cpp app/ScriptedServices.h app/WindowFixture.h)
lumora_gui_test(view_agreement_test app/ViewAgreementTest.cpp app/ScriptedServices.h
                app/WindowFixture.h)
lumora_gui_test(measure_editing_test app/MeasureEditingTest.cpp app/ScriptedServices.h
                app/WindowFixture.h)
lumora_gui_test(style_menu_test app/StyleMenuTest.cpp app/ScriptedServices.h app/WindowFixture.h)
lumora_gui_test(import_test app/ImportTest.cpp app/ScriptedServices.h app/WindowFixture.h)
target_include_directories(import_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/core)
lumora_gui_test(wav_export_test app/WavExportTest.cpp app/ScriptedServices.h app/WindowFixture.h)
