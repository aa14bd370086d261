// The heap of a loaded registry store, as a whole process sees it:
//   registry_load_probe write FILE   writes the benchmarks' 16 MiB store
//   registry_load_probe load FILE    loads it and ends
//   registry_load_probe empty FILE   everything but the load (the baseline)
//   registry_load_probe repeat FILE  loads it 50 times (for a profiler)
// Peak resident size (/usr/bin/time -v) of "load" minus that of "empty" is
// what the loaded store costs. Both print the heap in use after the load.
#include <malloc.h>

#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/registry_large_store.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s write|load|empty FILE\n", argv[0]);
        return 2;
    }
    const QString path = QFile::decodeName(argv[2]);
    if (std::strcmp(argv[1], "write") == 0) {
        const std::string text = largeStore();
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       f.write(text.data(), static_cast<qint64>(text.size())) ==
                           static_cast<qint64>(text.size())
                   ? 0
                   : 1;
    }
    if (std::strcmp(argv[1], "repeat") == 0) {
        for (int i = 0; i < 50; ++i)
            if (!RegStore(path).loadError().isEmpty()) return 1;
        return 0;
    }
    const bool load = std::strcmp(argv[1], "load") == 0;
    if (!load && std::strcmp(argv[1], "empty") != 0) return 2;
    const size_t before = ::mallinfo2().uordblks + ::mallinfo2().hblkhd;
    std::unique_ptr<RegStore> store;
    if (load) {
        store = std::make_unique<RegStore>(path);
        if (!store->loadError().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(store->loadError()));
            return 1;
        }
    }
    const size_t after = ::mallinfo2().uordblks + ::mallinfo2().hblkhd;
    std::printf("file_bytes=%lld heap_in_use_bytes=%zu\n",
                static_cast<long long>(QFile(path).size()), after - before);
    return 0;
}
