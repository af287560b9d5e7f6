// libqjit's library unit. The compiler's entry and its factory arrive with the
// compiler core; until then the library holds only this marker, which lets the
// build and the load test see a well-formed shared object.
namespace qjit {

extern const char kLibraryName[];
const char kLibraryName[] = "libqjit";

}  // namespace qjit
