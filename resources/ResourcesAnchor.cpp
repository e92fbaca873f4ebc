// Keeps the resource object library non-empty while no .qrc file exists yet.
namespace lumora::detail {
int resourcesAnchor = 0;
}
