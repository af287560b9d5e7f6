package sun.nio.fs;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystem;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;

/**
 * A path of the default file system, kept as its normal text: no repeated or trailing '/'
 * (but "/" itself), split into names at '/'. The empty path has one empty name. Order,
 * equality and hash code are those of the path's UTF-8 bytes.
 */
final class UnixPath implements Path {
  private final UnixFileSystem fs;
  private final String path;
  private String[] names;

  UnixPath(UnixFileSystem fs, String input) {
    this.fs = fs;
    this.path = normalizeAndCheck(input);
  }

  private static String normalizeAndCheck(String input) {
    StringBuilder sb = new StringBuilder(input.length());
    char prev = 0;
    for (int i = 0; i < input.length(); i++) {
      char c = input.charAt(i);
      if (c == '\u0000') {
        throw new InvalidPathException(input, "Nul character not allowed");
      }
      if (c == '/' && prev == '/') {
        continue;
      }
      sb.append(c);
      prev = c;
    }
    int n = sb.length();
    if (n > 1 && sb.charAt(n - 1) == '/') {
      sb.setLength(n - 1);
    }
    return sb.toString();
  }

  private UnixPath of(String p) {
    return new UnixPath(fs, p);
  }

  private String[] names() {
    String[] ns = names;
    if (ns == null) {
      if (path.isEmpty()) {
        ns = new String[] {""};
      } else {
        List<String> list = new ArrayList<String>();
        int start = path.charAt(0) == '/' ? 1 : 0;
        while (start < path.length()) {
          int end = path.indexOf('/', start);
          if (end < 0) {
            end = path.length();
          }
          list.add(path.substring(start, end));
          start = end + 1;
        }
        ns = list.toArray(new String[list.size()]);
      }
      names = ns;
    }
    return ns;
  }

  private static UnixPath toUnixPath(Path obj) {
    if (obj == null) {
      throw new NullPointerException();
    }
    if (!(obj instanceof UnixPath)) {
      throw new java.nio.file.ProviderMismatchException();
    }
    return (UnixPath) obj;
  }

  private boolean isEmpty() {
    return path.isEmpty();
  }

  @Override
  public FileSystem getFileSystem() {
    return fs;
  }

  @Override
  public boolean isAbsolute() {
    return path.startsWith("/");
  }

  @Override
  public Path getRoot() {
    return isAbsolute() ? of("/") : null;
  }

  @Override
  public Path getFileName() {
    if (path.equals("/")) {
      return null;
    }
    String[] ns = names();
    if (ns.length == 1 && !isAbsolute()) {
      return this;
    }
    return of(ns[ns.length - 1]);
  }

  @Override
  public Path getParent() {
    String[] ns = names();
    if (path.equals("/") || (ns.length == 1 && !isAbsolute())) {
      return null;
    }
    int last = path.lastIndexOf('/');
    return last == 0 ? of("/") : of(path.substring(0, last));
  }

  @Override
  public int getNameCount() {
    return path.equals("/") ? 0 : names().length;
  }

  @Override
  public Path getName(int index) {
    if (index < 0 || index >= getNameCount()) {
      throw new IllegalArgumentException();
    }
    return of(names()[index]);
  }

  @Override
  public Path subpath(int beginIndex, int endIndex) {
    int count = getNameCount();
    if (beginIndex < 0 || beginIndex >= count || endIndex > count || beginIndex >= endIndex) {
      throw new IllegalArgumentException();
    }
    return of(join(names(), beginIndex, endIndex, false));
  }

  private static String join(String[] ns, int from, int to, boolean absolute) {
    StringBuilder sb = new StringBuilder();
    if (absolute) {
      sb.append('/');
    }
    for (int i = from; i < to; i++) {
      if (i > from) {
        sb.append('/');
      }
      sb.append(ns[i]);
    }
    return sb.toString();
  }

  @Override
  public boolean startsWith(Path other) {
    UnixPath that = toUnixPath(other);
    if (that.isAbsolute() != isAbsolute()) {
      return false;
    }
    if (that.isEmpty()) {
      return isEmpty();
    }
    int n = that.getNameCount();
    if (n > getNameCount()) {
      return false;
    }
    String[] mine = names();
    String[] theirs = that.names();
    for (int i = 0; i < n; i++) {
      if (!mine[i].equals(theirs[i])) {
        return false;
      }
    }
    return true;
  }

  @Override
  public boolean startsWith(String other) {
    return startsWith(fs.getPath(other));
  }

  @Override
  public boolean endsWith(Path other) {
    UnixPath that = toUnixPath(other);
    if (that.isAbsolute()) {
      return that.path.equals(path);
    }
    if (that.isEmpty()) {
      return isEmpty();
    }
    int n = that.getNameCount();
    int m = getNameCount();
    if (n > m) {
      return false;
    }
    String[] mine = names();
    String[] theirs = that.names();
    for (int i = 0; i < n; i++) {
      if (!mine[m - n + i].equals(theirs[i])) {
        return false;
      }
    }
    return true;
  }

  @Override
  public boolean endsWith(String other) {
    return endsWith(fs.getPath(other));
  }

  @Override
  public Path normalize() {
    if (path.equals("/") || isEmpty()) {
      return this;
    }
    List<String> kept = new ArrayList<String>();
    for (String name : names()) {
      if (name.equals(".")) {
        continue;
      }
      if (name.equals("..")) {
        int k = kept.size();
        if (k > 0 && !kept.get(k - 1).equals("..")) {
          kept.remove(k - 1);
          continue;
        }
        if (isAbsolute()) {
          continue;
        }
      }
      kept.add(name);
    }
    String result = join(kept.toArray(new String[kept.size()]), 0, kept.size(), isAbsolute());
    return result.equals(path) ? this : of(result);
  }

  @Override
  public Path resolve(Path other) {
    UnixPath that = toUnixPath(other);
    if (that.isAbsolute()) {
      return that;
    }
    if (that.isEmpty()) {
      return this;
    }
    if (isEmpty()) {
      return that;
    }
    return of(path.equals("/") ? "/" + that.path : path + "/" + that.path);
  }

  @Override
  public Path resolve(String other) {
    return resolve(fs.getPath(other));
  }

  @Override
  public Path resolveSibling(Path other) {
    if (other == null) {
      throw new NullPointerException();
    }
    Path parent = getParent();
    return parent == null ? other : parent.resolve(other);
  }

  @Override
  public Path resolveSibling(String other) {
    return resolveSibling(fs.getPath(other));
  }

  @Override
  public Path relativize(Path obj) {
    UnixPath other = toUnixPath(obj);
    if (other.isAbsolute() != isAbsolute()) {
      throw new IllegalArgumentException("'other' is different type of Path");
    }
    UnixPath base = (UnixPath) normalize();
    UnixPath child = (UnixPath) other.normalize();
    if (base.path.equals(child.path)) {
      return of("");
    }
    if (base.isEmpty()) {
      return child;
    }
    String[] bs = base.path.equals("/") ? new String[0] : base.names();
    String[] cs = child.isEmpty() || child.path.equals("/") ? new String[0] : child.names();
    int common = 0;
    while (common < bs.length && common < cs.length && bs[common].equals(cs[common])) {
      common++;
    }
    StringBuilder sb = new StringBuilder();
    for (int i = common; i < bs.length; i++) {
      if (sb.length() > 0) {
        sb.append('/');
      }
      sb.append("..");
    }
    for (int i = common; i < cs.length; i++) {
      if (sb.length() > 0) {
        sb.append('/');
      }
      sb.append(cs[i]);
    }
    return of(sb.toString());
  }

  @Override
  public Path toAbsolutePath() {
    if (isAbsolute()) {
      return this;
    }
    return of(System.getProperty("user.dir")).resolve(this);
  }

  @Override
  public Path toRealPath(LinkOption... options) throws IOException {
    File f = toAbsolutePath().toFile();
    if (!f.exists()) {
      throw new NoSuchFileException(path);
    }
    return of(f.getCanonicalPath());
  }

  @Override
  public File toFile() {
    return new File(path);
  }

  @Override
  public Iterator<Path> iterator() {
    List<Path> list = new ArrayList<Path>();
    for (int i = 0; i < getNameCount(); i++) {
      list.add(getName(i));
    }
    return list.iterator();
  }

  private byte[] bytes() {
    return path.getBytes(StandardCharsets.UTF_8);
  }

  @Override
  public int compareTo(Path other) {
    byte[] a = bytes();
    byte[] b = ((UnixPath) other).bytes();
    int n = Math.min(a.length, b.length);
    for (int i = 0; i < n; i++) {
      int d = (a[i] & 0xff) - (b[i] & 0xff);
      if (d != 0) {
        return d;
      }
    }
    return a.length - b.length;
  }

  @Override
  public boolean equals(Object ob) {
    return ob instanceof UnixPath && compareTo((UnixPath) ob) == 0;
  }

  @Override
  public int hashCode() {
    int h = 0;
    for (byte b : bytes()) {
      h = 31 * h + (b & 0xff);
    }
    return h;
  }

  @Override
  public String toString() {
    return path;
  }
}
