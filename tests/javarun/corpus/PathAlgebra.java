import java.io.File;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.PathMatcher;
import java.nio.file.Paths;
import java.util.Random;
import java.util.zip.CRC32;

/**
 * The default file system's paths over seeded pairs: parsing, names, parents, roots,
 * normalize, resolve, resolveSibling, relativize, startsWith/endsWith, order and hashes (the
 * first cases printed, a CRC of all), then glob and regex matchers and the errors of each.
 * Arguments: seed, count of pairs.
 */
public class PathAlgebra {
  static final String[] NAMES = {"a", "b", "c", "dir", "x.txt", "é", ".", "..", ""};

  static String randomPath(Random r, boolean dots) {
    StringBuilder sb = new StringBuilder();
    if (r.nextInt(3) == 0) {
      sb.append('/');
    }
    int n = r.nextInt(5);
    for (int i = 0; i < n; i++) {
      String name = NAMES[r.nextInt(dots ? NAMES.length : NAMES.length - 3)];
      sb.append(name);
      if (i < n - 1 || r.nextInt(4) == 0) {
        sb.append(r.nextInt(5) == 0 ? "//" : "/");
      }
    }
    return sb.toString();
  }

  static String describe(Path p) {
    StringBuilder sb = new StringBuilder();
    sb.append('[').append(p).append("] abs=").append(p.isAbsolute()).append(" root=")
        .append(p.getRoot()).append(" name=").append(p.getFileName()).append(" parent=")
        .append(p.getParent()).append(" count=").append(p.getNameCount()).append(" names=");
    for (Path n : p) {
      sb.append(n).append(',');
    }
    if (p.getNameCount() > 1) {
      sb.append(" sub=").append(p.subpath(1, p.getNameCount()));
    }
    return sb.append(" norm=").append(p.normalize()).append(" hash=").append(p.hashCode())
        .toString();
  }

  static String pair(Path p, Path q, boolean relativize) {
    StringBuilder sb = new StringBuilder();
    sb.append("resolve=").append(p.resolve(q)).append(" sibling=").append(p.resolveSibling(q))
        .append(" starts=").append(p.startsWith(q)).append(" ends=").append(p.endsWith(q))
        .append(" cmp=").append(Integer.signum(p.compareTo(q))).append(" eq=")
        .append(p.equals(q));
    if (relativize) {
      try {
        Path rel = p.relativize(q);
        sb.append(" rel=").append(rel).append(" back=").append(p.resolve(rel).normalize());
      } catch (IllegalArgumentException e) {
        sb.append(" rel!").append(e.getMessage());
      }
    }
    return sb.toString();
  }

  public static void main(String[] args) {
    long seed = Long.parseLong(args[0]);
    int count = Integer.parseInt(args[1]);
    Random r = new Random(seed);
    CRC32 crc = new CRC32();
    for (int i = 0; i < count; i++) {
      boolean dots = i % 2 == 0;
      Path p = Paths.get(randomPath(r, dots));
      Path q = Paths.get(randomPath(r, dots));
      // relativize of paths holding "." or ".." is Java 8's simple walk on java 17 only
      // after normalizing; the pairs without them are compared whole.
      String line = describe(p) + " | " + pair(p, q, !dots);
      crc.update(line.getBytes(java.nio.charset.StandardCharsets.UTF_8));
      if (i < 40) {
        System.out.println(line);
      }
    }
    System.out.println("paths crc " + Long.toHexString(crc.getValue()));
    System.out.println(Paths.get("", "a", "", "b//", "/c/") + " " + Paths.get("/") + " "
        + Paths.get("/").getFileName() + " " + Paths.get("").getNameCount() + " ["
        + Paths.get("").getFileName() + "] " + Paths.get("a").relativize(Paths.get("")) + " "
        + Paths.get("").relativize(Paths.get("a")) + " " + Paths.get("/a").relativize(Paths.get("/")));
    System.out.println(new File("x/y").toPath() + " " + new File("x/y").toPath().toFile() + " "
        + Paths.get("rel").toAbsolutePath().equals(Paths.get(System.getProperty("user.dir"),
        "rel")) + " " + (new File("q").toPath() == new File("q").toPath()));
    String[] bad = {"a\u0000b"};
    for (String b : bad) {
      try {
        Paths.get(b);
      } catch (InvalidPathException e) {
        System.out.println("invalid: " + e.getMessage().replace('\u0000', '0') + " | "
            + e.getIndex() + " " + e.getReason());
      }
    }
    int[][] badRanges = {{2, 0}, {-1, 1}, {1, 1}, {0, 3}};
    for (int[] range : badRanges) {
      try {
        Paths.get("a/b").subpath(range[0], range[1]);
      } catch (IllegalArgumentException e) {
        System.out.println("subpath " + range[0] + "," + range[1] + ": " + e);
      }
    }
    try {
      Paths.get("a/b").getName(2);
    } catch (IllegalArgumentException e) {
      System.out.println("getName: " + e);
    }
    try {
      Paths.get("/a").relativize(Paths.get("b"));
    } catch (IllegalArgumentException e) {
      System.out.println("relativize: " + e.getMessage());
    }
    FileSystem fs = FileSystems.getDefault();
    System.out.println(fs.getSeparator() + " " + fs.isOpen() + " " + fs.isReadOnly() + " "
        + fs.getRootDirectories().iterator().next() + " " + (Paths.get("a").getFileSystem() == fs));
    try {
      fs.close();
    } catch (Exception e) {
      System.out.println("close: " + e);
    }
    String[][] matches = {{"glob:*.java", "Main.java", "src/Main.java", ".java"},
        {"glob:**/*.java", "src/Main.java", "Main.java", "a/b/c.java"},
        {"glob:*.{java,class}", "A.class", "A.jar", "A.java"},
        {"glob:[a-c]?", "b1", "d1", "a/"}, {"glob:[!a-c]*", "xyz", "abc", ""},
        {"glob:\\*x", "*x", "ax", "\\*x"}, {"glob:a/**", "a/b/c", "a", "a/"},
        {"regex:([a-z]+)\\.txt", "notes.txt", "Notes.txt", "a.txt"},
        {"GLOB:*", "anything", "a/b", ""}, {"glob:{a,b}/c[0-9]", "a/c1", "b/c2", "c/c3"}};
    for (String[] m : matches) {
      PathMatcher pm = fs.getPathMatcher(m[0]);
      StringBuilder sb = new StringBuilder(m[0]).append(':');
      for (int i = 1; i < m.length; i++) {
        sb.append(' ').append(m[i]).append('=').append(pm.matches(Paths.get(m[i])));
      }
      System.out.println(sb);
    }
    String[] badPatterns = {"foo:x", "x", "glob:{a", "glob:[a", "glob:{a,{b}}", "glob:[a/b]",
        "glob:\\", "glob:[z-a]", "regex:("};
    for (String b : badPatterns) {
      try {
        fs.getPathMatcher(b);
        System.out.println("pattern " + b + ": accepted");
      } catch (RuntimeException e) {
        System.out.println("pattern " + b + ": " + e.getClass().getName() + ": "
            + String.valueOf(e.getMessage()).replace('\n', '|'));
      }
    }
  }
}
