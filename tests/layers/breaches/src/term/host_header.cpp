// A host header above the host layer.
#include <string>
#include <unistd.h>
#include <sys/stat.h>
