// libFuzzer target of the dialect translator: any bytes, read as UTF-8, are a
// statement, and the translator's promise must hold for it.
#include "DialectProperty.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString broken =
        BrokenTranslationPromise(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
