package java.nio.file;

import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.Iterator;
import java.util.List;
import java.util.NoSuchElementException;
import java.util.Set;

/**
 * Operations on the files of the default file system, over java.io's files and streams. The
 * failures are java's exceptions: NoSuchFileException, FileAlreadyExistsException,
 * DirectoryNotEmptyException, NotDirectoryException, AccessDeniedException, each naming the
 * path as it was given.
 */
public final class Files {
  private static final int BUFFER_SIZE = 8192;

  private Files() {}

  private static File file(Path path) {
    if (path == null) {
      throw new NullPointerException();
    }
    return path.toFile();
  }

  private static boolean follows(LinkOption... options) {
    for (LinkOption o : options) {
      if (o == LinkOption.NOFOLLOW_LINKS) {
        return false;
      }
    }
    return true;
  }

  public static boolean exists(Path path, LinkOption... options) {
    File f = file(path);
    return f.exists() || (!follows(options) && isLink(f));
  }

  public static boolean notExists(Path path, LinkOption... options) {
    return !exists(path, options);
  }

  /** A link (followed or not) whose canonical form names another file than its own text. */
  private static boolean isLink(File f) {
    try {
      File parent = f.getAbsoluteFile().getParentFile();
      File own = parent == null ? f.getAbsoluteFile()
          : new File(parent.getCanonicalFile(), f.getName());
      return !own.getCanonicalPath().equals(own.getAbsolutePath())
          || (!f.exists() && Arrays.asList(parentList(own)).contains(f.getName()));
    } catch (IOException e) {
      return false;
    }
  }

  private static String[] parentList(File f) {
    File parent = f.getParentFile();
    String[] names = parent == null ? null : parent.list();
    return names == null ? new String[0] : names;
  }

  public static boolean isSymbolicLink(Path path) {
    return isLink(file(path));
  }

  public static boolean isDirectory(Path path, LinkOption... options) {
    return file(path).isDirectory() && (follows(options) || !isLink(file(path)));
  }

  public static boolean isRegularFile(Path path, LinkOption... options) {
    return file(path).isFile() && (follows(options) || !isLink(file(path)));
  }

  public static boolean isReadable(Path path) {
    return file(path).canRead();
  }

  public static boolean isWritable(Path path) {
    return file(path).canWrite();
  }

  public static boolean isExecutable(Path path) {
    return file(path).canExecute();
  }

  public static boolean isHidden(Path path) {
    Path name = path.getFileName();
    return name != null && name.toString().startsWith(".");
  }

  public static boolean isSameFile(Path path, Path path2) throws IOException {
    if (path.equals(path2)) {
      return true;
    }
    File a = existing(path);
    File b = existing(path2);
    return a.getCanonicalPath().equals(b.getCanonicalPath());
  }

  private static File existing(Path path) throws NoSuchFileException {
    File f = file(path);
    if (!f.exists()) {
      throw new NoSuchFileException(path.toString());
    }
    return f;
  }

  public static long size(Path path) throws IOException {
    return existing(path).length();
  }

  public static void delete(Path path) throws IOException {
    File f = file(path);
    if (!f.exists() && !isLink(f)) {
      throw new NoSuchFileException(path.toString());
    }
    if (f.isDirectory() && !isLink(f)) {
      String[] entries = f.list();
      if (entries != null && entries.length > 0) {
        throw new DirectoryNotEmptyException(path.toString());
      }
    }
    if (!f.delete()) {
      throw new AccessDeniedException(path.toString());
    }
  }

  public static boolean deleteIfExists(Path path) throws IOException {
    File f = file(path);
    if (!f.exists() && !isLink(f)) {
      return false;
    }
    delete(path);
    return true;
  }

  /** Initial attributes are not applied by this runtime: any one is refused. */
  private static void checkNoAttributes(FileAttribute<?>... attrs) {
    for (FileAttribute<?> attr : attrs) {
      throw new UnsupportedOperationException(
          "'" + attr.name() + "' not supported as initial attribute");
    }
  }

  public static Path createDirectory(Path dir, FileAttribute<?>... attrs) throws IOException {
    checkNoAttributes(attrs);
    File f = file(dir);
    if (f.exists() || isLink(f)) {
      throw new FileAlreadyExistsException(dir.toString());
    }
    File parent = f.getAbsoluteFile().getParentFile();
    if (parent != null && !parent.isDirectory()) {
      throw new NoSuchFileException(dir.toString());
    }
    if (!f.mkdir()) {
      throw new AccessDeniedException(dir.toString());
    }
    return dir;
  }

  public static Path createDirectories(Path dir, FileAttribute<?>... attrs)
      throws IOException {
    checkNoAttributes(attrs);
    File f = file(dir);
    if (f.isDirectory()) {
      return dir;
    }
    if (f.exists()) {
      throw new FileAlreadyExistsException(dir.toString());
    }
    Path abs = dir.toAbsolutePath();
    Path parent = abs.getParent();
    if (parent != null) {
      createDirectories(parent);
    }
    try {
      createDirectory(abs);
    } catch (FileAlreadyExistsException e) {
      if (!f.isDirectory()) {
        throw new FileAlreadyExistsException(dir.toString());
      }
    }
    return dir;
  }

  public static Path createFile(Path path, FileAttribute<?>... attrs) throws IOException {
    checkNoAttributes(attrs);
    File f = file(path);
    File parent = f.getAbsoluteFile().getParentFile();
    if (parent != null && !parent.isDirectory()) {
      throw new NoSuchFileException(path.toString());
    }
    if (!f.createNewFile()) {
      throw new FileAlreadyExistsException(path.toString());
    }
    return path;
  }

  public static Path createTempFile(String prefix, String suffix, FileAttribute<?>... attrs)
      throws IOException {
    checkNoAttributes(attrs);
    return File.createTempFile(prefix == null ? "" : prefix, suffix).toPath();
  }

  public static Path createTempFile(Path dir, String prefix, String suffix,
      FileAttribute<?>... attrs) throws IOException {
    checkNoAttributes(attrs);
    return File.createTempFile(prefix == null ? "" : prefix, suffix, existing(dir)).toPath();
  }

  public static InputStream newInputStream(Path path, OpenOption... options)
      throws IOException {
    for (OpenOption o : options) {
      if (o == StandardOpenOption.APPEND || o == StandardOpenOption.WRITE) {
        throw new UnsupportedOperationException("'" + o + "' not allowed");
      }
    }
    File f = existing(path);
    if (!f.canRead()) {
      throw new AccessDeniedException(path.toString());
    }
    return new FileInputStream(f);
  }

  public static OutputStream newOutputStream(Path path, OpenOption... options)
      throws IOException {
    boolean append = false;
    boolean createNew = false;
    boolean create = options.length == 0;
    boolean truncate = options.length == 0;
    for (OpenOption o : options) {
      if (o == StandardOpenOption.READ) {
        throw new IllegalArgumentException("READ not allowed");
      }
      append |= o == StandardOpenOption.APPEND;
      createNew |= o == StandardOpenOption.CREATE_NEW;
      create |= o == StandardOpenOption.CREATE;
      truncate |= o == StandardOpenOption.TRUNCATE_EXISTING;
    }
    if (append && truncate && options.length > 0) {
      throw new IllegalArgumentException("APPEND + TRUNCATE_EXISTING not allowed");
    }
    File f = file(path);
    if (createNew && (f.exists() || isLink(f))) {
      throw new FileAlreadyExistsException(path.toString());
    }
    if (!f.exists() && !create && !createNew) {
      throw new NoSuchFileException(path.toString());
    }
    File parent = f.getAbsoluteFile().getParentFile();
    if (!f.exists() && parent != null && !parent.isDirectory()) {
      throw new NoSuchFileException(path.toString());
    }
    if (f.exists() && !f.canWrite()) {
      throw new AccessDeniedException(path.toString());
    }
    if (!append && !truncate && f.exists()) {
      // Writing over the start of the file, keeping the rest: through a random-access file.
      final java.io.RandomAccessFile raf = new java.io.RandomAccessFile(f, "rw");
      return new OutputStream() {
        @Override
        public void write(int b) throws IOException {
          raf.write(b);
        }

        @Override
        public void write(byte[] b, int off, int len) throws IOException {
          raf.write(b, off, len);
        }

        @Override
        public void close() throws IOException {
          raf.close();
        }
      };
    }
    return new FileOutputStream(f, append);
  }

  public static byte[] readAllBytes(Path path) throws IOException {
    try (InputStream in = newInputStream(path)) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] buf = new byte[BUFFER_SIZE];
      int n;
      while ((n = in.read(buf)) > 0) {
        out.write(buf, 0, n);
      }
      return out.toByteArray();
    }
  }

  public static List<String> readAllLines(Path path, Charset cs) throws IOException {
    try (BufferedReader reader = newBufferedReader(path, cs)) {
      List<String> result = new ArrayList<String>();
      String line;
      while ((line = reader.readLine()) != null) {
        result.add(line);
      }
      return result;
    }
  }

  public static List<String> readAllLines(Path path) throws IOException {
    return readAllLines(path, StandardCharsets.UTF_8);
  }

  /** A reader that reports malformed input, as java's does. */
  public static BufferedReader newBufferedReader(Path path, Charset cs) throws IOException {
    return new BufferedReader(new InputStreamReader(newInputStream(path), cs.newDecoder()));
  }

  public static BufferedReader newBufferedReader(Path path) throws IOException {
    return newBufferedReader(path, StandardCharsets.UTF_8);
  }

  /** A writer that reports unmappable characters, as java's does. */
  public static BufferedWriter newBufferedWriter(Path path, Charset cs, OpenOption... options)
      throws IOException {
    return new BufferedWriter(
        new OutputStreamWriter(newOutputStream(path, options), cs.newEncoder()));
  }

  public static BufferedWriter newBufferedWriter(Path path, OpenOption... options)
      throws IOException {
    return newBufferedWriter(path, StandardCharsets.UTF_8, options);
  }

  public static Path write(Path path, byte[] bytes, OpenOption... options) throws IOException {
    if (bytes == null) {
      throw new NullPointerException();
    }
    try (OutputStream out = newOutputStream(path, options)) {
      out.write(bytes, 0, bytes.length);
    }
    return path;
  }

  public static Path write(Path path, Iterable<? extends CharSequence> lines, Charset cs,
      OpenOption... options) throws IOException {
    if (lines == null || cs == null) {
      throw new NullPointerException();
    }
    try (BufferedWriter w = newBufferedWriter(path, cs, options)) {
      for (CharSequence line : lines) {
        w.append(line);
        w.newLine();
      }
    }
    return path;
  }

  public static Path write(Path path, Iterable<? extends CharSequence> lines,
      OpenOption... options) throws IOException {
    return write(path, lines, StandardCharsets.UTF_8, options);
  }

  public static Path copy(Path source, Path target, CopyOption... options) throws IOException {
    boolean replace = false;
    for (CopyOption o : options) {
      replace |= o == StandardCopyOption.REPLACE_EXISTING;
    }
    File from = existing(source);
    File to = file(target);
    if (to.exists()) {
      if (isSameFile(source, target)) {
        return target;
      }
      if (!replace) {
        throw new FileAlreadyExistsException(target.toString());
      }
      delete(target);
    }
    if (from.isDirectory()) {
      createDirectory(target);
      return target;
    }
    try (InputStream in = new FileInputStream(from);
        OutputStream out = newOutputStream(target, StandardOpenOption.CREATE_NEW,
            StandardOpenOption.WRITE)) {
      copy(in, out);
    }
    return target;
  }

  public static long copy(InputStream in, Path target, CopyOption... options)
      throws IOException {
    boolean replace = false;
    for (CopyOption o : options) {
      replace |= o == StandardCopyOption.REPLACE_EXISTING;
    }
    if (replace) {
      deleteIfExists(target);
    }
    try (OutputStream out = newOutputStream(target, StandardOpenOption.CREATE_NEW,
        StandardOpenOption.WRITE)) {
      return copy(in, out);
    }
  }

  public static long copy(Path source, OutputStream out) throws IOException {
    try (InputStream in = newInputStream(source)) {
      return copy(in, out);
    }
  }

  private static long copy(InputStream in, OutputStream out) throws IOException {
    byte[] buf = new byte[BUFFER_SIZE];
    long total = 0;
    int n;
    while ((n = in.read(buf)) > 0) {
      out.write(buf, 0, n);
      total += n;
    }
    return total;
  }

  public static Path move(Path source, Path target, CopyOption... options) throws IOException {
    boolean replace = false;
    for (CopyOption o : options) {
      replace |= o == StandardCopyOption.REPLACE_EXISTING;
    }
    File from = file(source);
    if (!from.exists() && !isLink(from)) {
      throw new NoSuchFileException(source.toString());
    }
    File to = file(target);
    if (to.exists() && !isSameFile(source, target)) {
      if (!replace) {
        throw new FileAlreadyExistsException(target.toString());
      }
      delete(target);
    }
    if (!from.renameTo(to)) {
      throw new FileSystemException(source.toString(), target.toString(), "Move failed");
    }
    return target;
  }

  /** The basic attributes of a file as java.io sees it (times in its whole seconds). */
  private static final class Attributes implements BasicFileAttributes {
    private final FileTime modified;
    private final boolean regular;
    private final boolean directory;
    private final boolean link;
    private final long size;

    Attributes(File f, boolean link) {
      this.modified = FileTime.fromMillis(f.lastModified());
      this.link = link;
      this.regular = !link && f.isFile();
      this.directory = !link && f.isDirectory();
      this.size = f.length();
    }

    @Override
    public FileTime lastModifiedTime() {
      return modified;
    }

    @Override
    public FileTime lastAccessTime() {
      return modified;
    }

    @Override
    public FileTime creationTime() {
      return modified;
    }

    @Override
    public boolean isRegularFile() {
      return regular;
    }

    @Override
    public boolean isDirectory() {
      return directory;
    }

    @Override
    public boolean isSymbolicLink() {
      return link;
    }

    @Override
    public boolean isOther() {
      return !regular && !directory && !link;
    }

    @Override
    public long size() {
      return size;
    }

    @Override
    public Object fileKey() {
      return null;
    }
  }

  private static BasicFileAttributes attributes(Path path, boolean follow) throws IOException {
    File f = file(path);
    boolean link = !follow && isLink(f);
    if (!f.exists() && !link) {
      throw new NoSuchFileException(path.toString());
    }
    return new Attributes(f, link);
  }

  @SuppressWarnings("unchecked")
  public static <A extends BasicFileAttributes> A readAttributes(Path path, Class<A> type,
      LinkOption... options) throws IOException {
    if (type != BasicFileAttributes.class) {
      throw new UnsupportedOperationException();
    }
    return (A) attributes(path, follows(options));
  }

  public static FileTime getLastModifiedTime(Path path, LinkOption... options)
      throws IOException {
    return attributes(path, follows(options)).lastModifiedTime();
  }

  /** The entries of a directory in the directory's own order, through a filter. */
  private static final class EntryStream implements DirectoryStream<Path> {
    private final Path dir;
    private final String[] names;
    private final DirectoryStream.Filter<? super Path> filter;
    private boolean iterated;
    private boolean closed;

    EntryStream(Path dir, String[] names, DirectoryStream.Filter<? super Path> filter) {
      this.dir = dir;
      this.names = names;
      this.filter = filter;
    }

    @Override
    public Iterator<Path> iterator() {
      if (closed) {
        throw new IllegalStateException("Directory stream is closed");
      }
      if (iterated) {
        throw new IllegalStateException("Iterator already obtained");
      }
      iterated = true;
      return new Iterator<Path>() {
        private int at;
        private Path next;

        @Override
        public boolean hasNext() {
          while (next == null && !closed && at < names.length) {
            Path p = dir.resolve(names[at++]);
            try {
              if (filter == null || filter.accept(p)) {
                next = p;
              }
            } catch (IOException e) {
              throw new DirectoryIteratorException(e);
            }
          }
          return next != null;
        }

        @Override
        public Path next() {
          if (!hasNext()) {
            throw new NoSuchElementException();
          }
          Path p = next;
          next = null;
          return p;
        }
      };
    }

    @Override
    public void close() {
      closed = true;
    }
  }

  public static DirectoryStream<Path> newDirectoryStream(Path dir,
      DirectoryStream.Filter<? super Path> filter) throws IOException {
    File f = existing(dir);
    String[] names = f.list();
    if (!f.isDirectory() || names == null) {
      throw new NotDirectoryException(dir.toString());
    }
    return new EntryStream(dir, names, filter);
  }

  public static DirectoryStream<Path> newDirectoryStream(Path dir) throws IOException {
    return newDirectoryStream(dir, (DirectoryStream.Filter<Path>) null);
  }

  public static DirectoryStream<Path> newDirectoryStream(Path dir, String glob)
      throws IOException {
    if (glob.equals("*")) {
      return newDirectoryStream(dir);
    }
    final PathMatcher matcher = dir.getFileSystem().getPathMatcher("glob:" + glob);
    return newDirectoryStream(dir, new DirectoryStream.Filter<Path>() {
      @Override
      public boolean accept(Path entry) {
        return matcher.matches(entry.getFileName());
      }
    });
  }

  public static Path walkFileTree(Path start, Set<FileVisitOption> options, int maxDepth,
      FileVisitor<? super Path> visitor) throws IOException {
    if (maxDepth < 0) {
      throw new IllegalArgumentException("'maxDepth' is negative");
    }
    boolean follow = options.contains(FileVisitOption.FOLLOW_LINKS);
    walk(start, 0, maxDepth, follow, visitor, new ArrayList<String>());
    return start;
  }

  public static Path walkFileTree(Path start, FileVisitor<? super Path> visitor)
      throws IOException {
    return walkFileTree(start, EnumSet.noneOf(FileVisitOption.class), Integer.MAX_VALUE,
        visitor);
  }

  /**
   * Visits path at depth: a file (or a directory at the depth limit) once, a directory
   * before and after its entries. Following links, a directory that is its own ancestor is
   * a FileSystemLoopException. The result says whether the walk goes on.
   */
  private static FileVisitResult walk(Path path, int depth, int maxDepth, boolean follow,
      FileVisitor<? super Path> visitor, List<String> ancestors) throws IOException {
    BasicFileAttributes attrs;
    try {
      attrs = attributes(path, follow);
    } catch (IOException e) {
      return visitor.visitFileFailed(path, e);
    }
    if (depth >= maxDepth || !attrs.isDirectory()) {
      return visitor.visitFile(path, attrs);
    }
    String key = null;
    if (follow) {
      key = path.toFile().getCanonicalPath();
      if (ancestors.contains(key)) {
        return visitor.visitFileFailed(path, new FileSystemLoopException(path.toString()));
      }
    }
    String[] names = path.toFile().list();
    if (names == null) {
      return visitor.visitFileFailed(path, new AccessDeniedException(path.toString()));
    }
    FileVisitResult result = visitor.preVisitDirectory(path, attrs);
    if (result != FileVisitResult.CONTINUE) {
      return result == FileVisitResult.SKIP_SUBTREE ? FileVisitResult.CONTINUE : result;
    }
    if (key != null) {
      ancestors.add(key);
    }
    try {
      for (String name : names) {
        FileVisitResult r = walk(path.resolve(name), depth + 1, maxDepth, follow, visitor,
            ancestors);
        if (r == FileVisitResult.TERMINATE) {
          return r;
        }
        if (r == FileVisitResult.SKIP_SIBLINGS) {
          break;
        }
      }
    } finally {
      if (key != null) {
        ancestors.remove(ancestors.size() - 1);
      }
    }
    return visitor.postVisitDirectory(path, null);
  }
}
