#pragma once
// Reproducible jars for kivpublish --reproducible-jars: a jar rebuilt with
// its entries stored (not compressed), a fixed date and time, and a fixed
// order, so that its bytes depend on its content only and an unchanged class
// keeps its bytes from one release to the next. A binary patch between two
// such jars then carries the changed classes only, where two compressed jars
// differ almost everywhere.
//
// The JVM reads the rebuilt jar as before: the same entries with the same
// content (signed jars keep their signatures, which cover contents); the
// folder "META-INF/" and "META-INF/MANIFEST.MF" come first, as
// java.util.jar.JarInputStream expects, then every other entry by name.

#include <string>

#include "platform/exception.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EJarRewriteError, Exception);

// True for the names this rewrites: ".jar" in any letter case.
bool IsJarName(const std::string& relativePath);

// Rebuilds the jar at `path` in place: written beside it under a temporary
// name, read back and compared entry by entry with the original, then moved
// over it (the original stays whole on any failure). A jar that is already
// reproducible is left untouched. Raises EJarRewriteError (a jar that is not
// a ZIP, or has two entries of one name), or the file system's errors.
// Returns true when the file was rewritten.
bool RewriteJarReproducibly(const std::string& path);

}  // namespace kiv
