# The client modules the handlers call into: options, sound, focus, map
# view and map control, goto, help, city report columns, the chat, message
# and report models, client utilities, and the agents.
list(APPEND ZYR_CLIENT_SOURCES
  options.cpp
  audio.cpp
  audio_none.cpp
  audio_sdl.cpp
  control.cpp
  control_orders.cpp
  control_keys.cpp
  mapview_common.cpp
  mapctrl_common.cpp
  goto.cpp
  helpdata.cpp
  cityrepdata.cpp
  chatline_common.cpp
  messagewin_common.cpp
  plrdlg_common.cpp
  repodlgs_common.cpp
  climisc.cpp
  climisc_items.cpp
  citydlg_common.cpp
  agents/agents.cpp
  agents/cma_fec.cpp
  agents/cma_core.cpp
)
