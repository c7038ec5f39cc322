#pragma once
// The exported C entry points serve one library: the process's own (output and thread on), unless a
// test hands them another. FindEntryPoint gives their addresses by name, as dlsym does for kavo.so, so
// that a test binds the library in its own process through the same entry points.
namespace kavo::medialib {

class TMediaLibrary;

// nullptr: the process's own library again.
void ServeLibrary(TMediaLibrary* library);
// The address of the exported entry point of that C name; nullptr for any other name.
void* FindEntryPoint(const char* name);

}  // namespace kavo::medialib
