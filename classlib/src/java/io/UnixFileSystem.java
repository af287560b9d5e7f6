package java.io;

/**
 * The file system behind every {@link File}: path queries and changes, answered by the
 * kernel's natives. Queries that only read see the runtime's virtual file system; changes go
 * to the operating system.
 */
final class UnixFileSystem {
  static final int BA_EXISTS = 0x01;
  static final int BA_REGULAR = 0x02;
  static final int BA_DIRECTORY = 0x04;
  static final int BA_HIDDEN = 0x08;
  static final int ACCESS_EXECUTE = 1;
  static final int ACCESS_WRITE = 2;
  static final int ACCESS_READ = 4;
  static final int SPACE_TOTAL = 0;
  static final int SPACE_FREE = 1;
  static final int SPACE_USABLE = 2;

  static {
    initIDs();
  }

  /** The attributes, with a name that starts with '.' counted hidden. */
  int getBooleanAttributes(File f) {
    int attributes = getBooleanAttributes0(f);
    String name = f.getName();
    boolean hidden = name.length() > 0 && name.charAt(0) == '.';
    return attributes | (hidden ? BA_HIDDEN : 0);
  }

  /** The absolute form of the path, against user.dir. */
  String resolve(File f) {
    return f.getAbsolutePath();
  }

  String canonicalize(String path) throws IOException {
    return canonicalize0(path);
  }

  boolean delete(File f) {
    return delete0(f);
  }

  boolean rename(File from, File to) {
    return rename0(from, to);
  }

  public native int getBooleanAttributes0(File f);

  public native boolean checkAccess(File f, int access);

  public native long getLastModifiedTime(File f);

  public native long getLength(File f);

  public native String[] list(File f);

  private native String canonicalize0(String path) throws IOException;

  private native boolean delete0(File f);

  private native boolean rename0(File from, File to);

  public native boolean setLastModifiedTime(File f, long time);

  public native boolean setPermission(File f, int access, boolean enable, boolean ownerOnly);

  public native boolean setReadOnly(File f);

  public native boolean createDirectory(File f);

  public native boolean createFileExclusively(String path) throws IOException;

  public native boolean createFileExclusively(String path, boolean restrictive)
      throws IOException;

  public native long getSpace(File f, int t);

  private static native void initIDs();
}
