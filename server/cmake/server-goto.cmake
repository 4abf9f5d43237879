# The server's goto: the warmap and its bucket queue, the path search and
# step choice, goto execution and air moves; refuelling routes of air
# units.
list(APPEND ZYR_SERVER_SOURCES
  gotohand.cpp
  gotohand_warmap.cpp
  gotohand_path.cpp
  airgoto.cpp)
