package java.io;

import java.net.MalformedURLException;
import java.net.URL;
import java.util.ArrayList;
import java.util.Random;

/**
 * A path name of the file system, in the normal form: no repeated separators and no trailing
 * one (but for the root itself), with the queries and changes of the file it names.
 */
public class File implements Serializable, Comparable<File> {
  private transient volatile java.nio.file.Path filePath;

  private static final UnixFileSystem fs = new UnixFileSystem();

  public static final char separatorChar = '/';
  public static final String separator = "/";
  public static final char pathSeparatorChar = ':';
  public static final String pathSeparator = ":";

  private final String path;
  private final int prefixLength;

  public File(String pathname) {
    if (pathname == null) {
      throw new NullPointerException();
    }
    path = normalize(pathname);
    prefixLength = path.startsWith("/") ? 1 : 0;
  }

  public File(String parent, String child) {
    if (child == null) {
      throw new NullPointerException();
    }
    path = parent == null ? normalize(child) : join(normalize(parent), normalize(child));
    prefixLength = path.startsWith("/") ? 1 : 0;
  }

  public File(File parent, String child) {
    this(parent == null ? null : parent.path, child);
  }

  private static String join(String parent, String child) {
    if (parent.isEmpty()) {
      return child.startsWith("/") ? child : "/" + child;
    }
    if (child.startsWith("/")) {
      child = child.substring(1);
    }
    if (child.isEmpty()) {
      return parent;
    }
    return parent.equals("/") ? parent + child : parent + "/" + child;
  }

  private static String normalize(String p) {
    StringBuilder sb = new StringBuilder(p.length());
    char previous = 0;
    for (int i = 0; i < p.length(); i++) {
      char c = p.charAt(i);
      if (c == '/' && previous == '/') {
        continue;
      }
      sb.append(c);
      previous = c;
    }
    int n = sb.length();
    if (n > 1 && sb.charAt(n - 1) == '/') {
      sb.setLength(n - 1);
    }
    return sb.toString();
  }

  /** A path holding a NUL character names no file. */
  final boolean isInvalid() {
    return path.indexOf('\u0000') >= 0;
  }

  public String getName() {
    int index = path.lastIndexOf(separatorChar);
    return index < prefixLength ? path.substring(prefixLength) : path.substring(index + 1);
  }

  public String getParent() {
    int index = path.lastIndexOf(separatorChar);
    if (index < prefixLength) {
      if (prefixLength > 0 && path.length() > prefixLength) {
        return path.substring(0, prefixLength);
      }
      return null;
    }
    return path.substring(0, index);
  }

  public File getParentFile() {
    String p = getParent();
    return p == null ? null : new File(p);
  }

  public String getPath() {
    return path;
  }

  /** This file's path in the default file system (made once). */
  public java.nio.file.Path toPath() {
    java.nio.file.Path result = filePath;
    if (result == null) {
      synchronized (this) {
        result = filePath;
        if (result == null) {
          result = java.nio.file.FileSystems.getDefault().getPath(getPath());
          filePath = result;
        }
      }
    }
    return result;
  }

  public boolean isAbsolute() {
    return prefixLength > 0;
  }

  public String getAbsolutePath() {
    if (isAbsolute()) {
      return path;
    }
    String dir = System.getProperty("user.dir");
    return path.isEmpty() ? dir : join(dir, path);
  }

  public File getAbsoluteFile() {
    return new File(getAbsolutePath());
  }

  public String getCanonicalPath() throws IOException {
    if (isInvalid()) {
      throw new IOException("Invalid file path");
    }
    return fs.canonicalize(fs.resolve(this));
  }

  public File getCanonicalFile() throws IOException {
    return new File(getCanonicalPath());
  }

  @Deprecated
  public URL toURL() throws MalformedURLException {
    if (isInvalid()) {
      throw new MalformedURLException("Invalid file path");
    }
    String p = getAbsolutePath();
    if (!p.startsWith("/")) {
      p = "/" + p;
    }
    if (!p.endsWith("/") && isDirectory()) {
      p = p + "/";
    }
    return new URL("file", "", p);
  }

  public boolean canRead() {
    return !isInvalid() && fs.checkAccess(this, UnixFileSystem.ACCESS_READ);
  }

  public boolean canWrite() {
    return !isInvalid() && fs.checkAccess(this, UnixFileSystem.ACCESS_WRITE);
  }

  public boolean canExecute() {
    return !isInvalid() && fs.checkAccess(this, UnixFileSystem.ACCESS_EXECUTE);
  }

  private boolean hasAttribute(int attribute) {
    return !isInvalid() && (fs.getBooleanAttributes(this) & attribute) != 0;
  }

  public boolean exists() {
    return hasAttribute(UnixFileSystem.BA_EXISTS);
  }

  public boolean isDirectory() {
    return hasAttribute(UnixFileSystem.BA_DIRECTORY);
  }

  public boolean isFile() {
    return hasAttribute(UnixFileSystem.BA_REGULAR);
  }

  public boolean isHidden() {
    return hasAttribute(UnixFileSystem.BA_HIDDEN);
  }

  public long lastModified() {
    return isInvalid() ? 0L : fs.getLastModifiedTime(this);
  }

  public long length() {
    return isInvalid() ? 0L : fs.getLength(this);
  }

  public boolean createNewFile() throws IOException {
    if (isInvalid()) {
      throw new IOException("Invalid file path");
    }
    return fs.createFileExclusively(path);
  }

  public boolean delete() {
    return !isInvalid() && fs.delete(this);
  }

  public void deleteOnExit() {
    if (isInvalid()) {
      return;
    }
    DeleteOnExitHook.add(path);
  }

  public String[] list() {
    return isInvalid() ? null : fs.list(this);
  }

  public String[] list(FilenameFilter filter) {
    String[] names = list();
    if (names == null || filter == null) {
      return names;
    }
    ArrayList<String> chosen = new ArrayList<>();
    for (String name : names) {
      if (filter.accept(this, name)) {
        chosen.add(name);
      }
    }
    return chosen.toArray(new String[chosen.size()]);
  }

  public File[] listFiles() {
    String[] names = list();
    if (names == null) {
      return null;
    }
    File[] files = new File[names.length];
    for (int i = 0; i < names.length; i++) {
      files[i] = new File(this, names[i]);
    }
    return files;
  }

  public File[] listFiles(FilenameFilter filter) {
    String[] names = list();
    if (names == null) {
      return null;
    }
    ArrayList<File> chosen = new ArrayList<>();
    for (String name : names) {
      if (filter == null || filter.accept(this, name)) {
        chosen.add(new File(this, name));
      }
    }
    return chosen.toArray(new File[chosen.size()]);
  }

  public File[] listFiles(FileFilter filter) {
    String[] names = list();
    if (names == null) {
      return null;
    }
    ArrayList<File> chosen = new ArrayList<>();
    for (String name : names) {
      File file = new File(this, name);
      if (filter == null || filter.accept(file)) {
        chosen.add(file);
      }
    }
    return chosen.toArray(new File[chosen.size()]);
  }

  public boolean mkdir() {
    return !isInvalid() && fs.createDirectory(this);
  }

  /**
   * Makes the directory and its missing parents. The parents are found from the canonical
   * form, so ".." and links in the path are followed; false when any step fails, though the
   * parents made before it stay.
   */
  public boolean mkdirs() {
    if (exists()) {
      return false;
    }
    if (mkdir()) {
      return true;
    }
    File canonical;
    try {
      canonical = getCanonicalFile();
    } catch (IOException e) {
      return false;
    }
    File parent = canonical.getParentFile();
    return parent != null && (parent.mkdirs() || parent.exists()) && canonical.mkdir();
  }

  public boolean renameTo(File dest) {
    if (dest == null) {
      throw new NullPointerException();
    }
    if (isInvalid() || dest.isInvalid()) {
      return false;
    }
    return fs.rename(this, dest);
  }

  public boolean setLastModified(long time) {
    if (time < 0) {
      throw new IllegalArgumentException("Negative time");
    }
    return !isInvalid() && fs.setLastModifiedTime(this, time);
  }

  public boolean setReadOnly() {
    return !isInvalid() && fs.setReadOnly(this);
  }

  private boolean setPermission(int access, boolean enable, boolean ownerOnly) {
    return !isInvalid() && fs.setPermission(this, access, enable, ownerOnly);
  }

  public boolean setWritable(boolean writable, boolean ownerOnly) {
    return setPermission(UnixFileSystem.ACCESS_WRITE, writable, ownerOnly);
  }

  public boolean setWritable(boolean writable) {
    return setWritable(writable, true);
  }

  public boolean setReadable(boolean readable, boolean ownerOnly) {
    return setPermission(UnixFileSystem.ACCESS_READ, readable, ownerOnly);
  }

  public boolean setReadable(boolean readable) {
    return setReadable(readable, true);
  }

  public boolean setExecutable(boolean executable, boolean ownerOnly) {
    return setPermission(UnixFileSystem.ACCESS_EXECUTE, executable, ownerOnly);
  }

  public boolean setExecutable(boolean executable) {
    return setExecutable(executable, true);
  }

  public static File[] listRoots() {
    return new File[] {new File("/")};
  }

  public long getTotalSpace() {
    return isInvalid() ? 0L : fs.getSpace(this, UnixFileSystem.SPACE_TOTAL);
  }

  public long getFreeSpace() {
    return isInvalid() ? 0L : fs.getSpace(this, UnixFileSystem.SPACE_FREE);
  }

  public long getUsableSpace() {
    return isInvalid() ? 0L : fs.getSpace(this, UnixFileSystem.SPACE_USABLE);
  }

  /** The source of temporary names, made at the first temporary file. */
  private static final class TempNames {
    static final Random random = new Random();
  }

  /**
   * A new empty file in the directory (java.io.tmpdir when null) named by the prefix, a random
   * number and the suffix (".tmp" when null); only the last name of the prefix is used.
   */
  public static File createTempFile(String prefix, String suffix, File directory)
      throws IOException {
    if (prefix.length() < 3) {
      throw new IllegalArgumentException("Prefix string too short");
    }
    if (suffix == null) {
      suffix = ".tmp";
    }
    File dir = directory != null ? directory : new File(System.getProperty("java.io.tmpdir"));
    String base = new File(prefix).getName();
    File f;
    do {
      long n = TempNames.random.nextLong();
      n = n == Long.MIN_VALUE ? 0 : Math.abs(n);
      String name = base + Long.toString(n) + suffix;
      f = new File(dir, name);
      if (!name.equals(f.getName()) || f.isInvalid()) {
        throw new IOException("Unable to create temporary file, " + f);
      }
    } while (f.exists());
    if (!fs.createFileExclusively(f.getPath())) {
      throw new IOException("Unable to create temporary file");
    }
    return f;
  }

  public static File createTempFile(String prefix, String suffix) throws IOException {
    return createTempFile(prefix, suffix, null);
  }

  @Override
  public int compareTo(File pathname) {
    return path.compareTo(pathname.path);
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof File && compareTo((File) obj) == 0;
  }

  @Override
  public int hashCode() {
    return path.hashCode() ^ 1234321;
  }

  @Override
  public String toString() {
    return path;
  }
}
