list(APPEND LUMORA_GUI_APP_SOURCES
  app/GbkText.cpp
  app/NewGequ.cpp
  app/MusicInfoForm.cpp
  app/SplashWindow.cpp
  app/AboutWindow.cpp
  app/GuideWindow.cpp
)
