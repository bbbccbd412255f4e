# Read by ctest after the discovered tests. Under AddressSanitizer freed memory
# waits in a quarantine, so resident memory grows with every block freed: the
# flat-memory test gets an allocator that reuses memory at once, which is what
# its figure is about. (Without a sanitizer the variable is not read.)
set_tests_properties("DownloadMedia.StreamsALargeFileWithFlatMemory" PROPERTIES ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
