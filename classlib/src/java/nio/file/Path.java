package java.nio.file;

import java.io.File;
import java.io.IOException;
import java.util.Iterator;

/**
 * A path of a file system: an optional root and a sequence of names. The operations here are
 * syntactic; only toAbsolutePath and toRealPath look at the file system.
 */
public interface Path extends Comparable<Path>, Iterable<Path> {
  FileSystem getFileSystem();

  boolean isAbsolute();

  Path getRoot();

  Path getFileName();

  Path getParent();

  int getNameCount();

  Path getName(int index);

  Path subpath(int beginIndex, int endIndex);

  boolean startsWith(Path other);

  boolean startsWith(String other);

  boolean endsWith(Path other);

  boolean endsWith(String other);

  Path normalize();

  Path resolve(Path other);

  Path resolve(String other);

  Path resolveSibling(Path other);

  Path resolveSibling(String other);

  Path relativize(Path other);

  Path toAbsolutePath();

  Path toRealPath(LinkOption... options) throws IOException;

  File toFile();

  @Override
  Iterator<Path> iterator();

  @Override
  int compareTo(Path other);

  @Override
  boolean equals(Object other);

  @Override
  int hashCode();

  @Override
  String toString();
}
