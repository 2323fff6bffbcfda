#include "app/app.h"
#include "platform/install_paths.h"

int main() {
    enterWorkingFolder();
    return gameMain();
}
