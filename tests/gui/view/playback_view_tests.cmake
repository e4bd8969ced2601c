# Qt Test program of the playback view.
lumora_gui_test(playback_view_test view/PlaybackViewTest.cpp)
