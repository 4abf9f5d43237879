# Scores and land area, the score log, reports and demographics, the
# consistency checks, and the metaserver reports with local-network
# discovery.
list(APPEND ZYR_SERVER_SOURCES
  score.cpp
  score_log.cpp
  report.cpp
  sanitycheck.cpp
  meta.cpp)
