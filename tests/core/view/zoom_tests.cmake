# Zoom levels of the score view: layout values, the view's steps, the drawing at each level.
lumora_core_test(view_zoom_test view/ZoomTest.cpp)
