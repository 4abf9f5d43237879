# Section files: tokenizer, store, reader and writer, block allocator, gzip streams.
find_package(ZLIB REQUIRED)
list(APPEND ZYR_SUPPORT_SOURCES
  inputfile.cpp
  registry.cpp
  registry_read.cpp
  registry_write.cpp
  sbuffer.cpp
  ioz.cpp
)
list(APPEND ZYR_SUPPORT_LIBS ZLIB::ZLIB)
