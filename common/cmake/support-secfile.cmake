# Section files: tokenizer, store and writer, block allocator, gzip streams.
find_package(ZLIB REQUIRED)
list(APPEND ZYR_SUPPORT_SOURCES inputfile.cpp registry.cpp sbuffer.cpp ioz.cpp)
list(APPEND ZYR_SUPPORT_LIBS ZLIB::ZLIB)
