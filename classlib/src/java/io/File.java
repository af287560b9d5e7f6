package java.io;

/**
 * A path name of the file system, in the normal form: no repeated separators and no trailing
 * one (but for the root itself). Questions to the file system itself are not built yet.
 */
public class File implements Serializable, Comparable<File> {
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
