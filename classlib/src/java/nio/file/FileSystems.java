package java.nio.file;

/** The default file system: the operating system's. */
public final class FileSystems {
  private FileSystems() {}

  private static final FileSystem DEFAULT = new sun.nio.fs.UnixFileSystem();

  public static FileSystem getDefault() {
    return DEFAULT;
  }
}
