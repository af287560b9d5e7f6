import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.Arrays;
import java.util.List;

/**
 * java.nio.file.Files over a fresh temporary directory (removed at the end): creating files
 * and directories, reading and writing bytes and lines, the open options, copies and moves
 * with and without REPLACE_EXISTING, deletion, the queries, and the exceptions with java's
 * texts (the paths printed relative to the directory).
 */
public class FilesTour {
  interface Step {
    Object run() throws Exception;
  }

  static String base;

  static void check(String what, Step s) {
    try {
      System.out.println(what + " -> " + s.run());
    } catch (Exception e) {
      System.out.println(what + " !! " + e.getClass().getName() + ": "
          + String.valueOf(e.getMessage()).replace(base, "<tmp>"));
    }
  }

  public static void main(String[] args) throws Exception {
    final Path dir = Files.createTempFile("files", ".d");
    Files.delete(dir);
    Files.createDirectory(dir);
    base = dir.toString();
    try {
      tour(dir);
    } finally {
      delete(dir.toFile());
    }
    System.out.println("cleaned " + Files.notExists(dir));
  }

  static void delete(File f) {
    File[] children = f.listFiles();
    if (children != null) {
      for (File c : children) {
        delete(c);
      }
    }
    f.delete();
  }

  static void tour(final Path dir) throws Exception {
    final Path a = dir.resolve("a.txt");
    final Path nested = dir.resolve("x/y/z");
    System.out.println("exists " + Files.exists(dir) + " " + Files.isDirectory(dir) + " "
        + Files.exists(a) + " " + Files.notExists(a) + " " + Files.isRegularFile(dir));
    Files.write(a, "hello\nwörld\n".getBytes(StandardCharsets.UTF_8));
    System.out.println("written " + Files.size(a) + " " + Files.isRegularFile(a) + " "
        + Files.isReadable(a) + " " + Files.isWritable(a) + " " + Files.isHidden(a) + " "
        + Files.isHidden(dir.resolve(".h")));
    System.out.println("bytes " + Arrays.toString(Files.readAllBytes(a)));
    System.out.println("lines " + Files.readAllLines(a) + " "
        + Files.readAllLines(a, StandardCharsets.ISO_8859_1));
    Files.write(a, Arrays.asList("one", "two"), StandardCharsets.UTF_8,
        StandardOpenOption.APPEND);
    System.out.println("appended " + Files.readAllLines(a));
    Files.write(a, Arrays.asList("XY"), StandardOpenOption.WRITE);
    System.out.println("overwritten start " + Files.readAllLines(a));
    Files.write(a, Arrays.asList("fresh"));
    System.out.println("truncated " + Files.readAllLines(a) + " " + Files.size(a));
    try (BufferedWriter w = Files.newBufferedWriter(dir.resolve("b.txt"))) {
      w.write("buffered ");
      w.write("ünïcode");
      w.newLine();
    }
    try (BufferedReader r = Files.newBufferedReader(dir.resolve("b.txt"))) {
      System.out.println("reader " + r.readLine() + " " + r.readLine());
    }
    try (OutputStream out = Files.newOutputStream(dir.resolve("c.bin"))) {
      out.write(new byte[] {1, 2, 3});
    }
    try (InputStream in = Files.newInputStream(dir.resolve("c.bin"))) {
      System.out.println("stream " + in.read() + " " + in.read() + " " + in.read() + " "
          + in.read());
    }
    System.out.println("createDirectories " + dir.relativize(Files.createDirectories(nested))
        + " " + Files.isDirectory(nested) + " again "
        + dir.relativize(Files.createDirectories(nested)));
    System.out.println("createFile " + dir.relativize(Files.createFile(nested.resolve("f"))));
    System.out.println("copy " + dir.relativize(Files.copy(a, dir.resolve("copy.txt"))) + " "
        + Files.readAllLines(dir.resolve("copy.txt")));
    System.out.println("copy replace " + dir.relativize(Files.copy(dir.resolve("b.txt"),
        dir.resolve("copy.txt"), StandardCopyOption.REPLACE_EXISTING)) + " "
        + Files.readAllLines(dir.resolve("copy.txt")));
    System.out.println("copy stream " + Files.copy(new ByteArrayInputStream(new byte[5]),
        dir.resolve("s.bin")) + " " + Files.size(dir.resolve("s.bin")));
    ByteArrayOutputStream sink = new ByteArrayOutputStream();
    System.out.println("copy out " + Files.copy(a, sink) + " " + sink.size());
    System.out.println("move " + dir.relativize(Files.move(dir.resolve("s.bin"),
        dir.resolve("moved.bin"))) + " " + Files.exists(dir.resolve("s.bin")) + " "
        + Files.exists(dir.resolve("moved.bin")));
    System.out.println("same " + Files.isSameFile(a, dir.resolve("x/../a.txt")) + " "
        + Files.isSameFile(a, dir.resolve("b.txt")));
    System.out.println("deleteIfExists " + Files.deleteIfExists(dir.resolve("moved.bin")) + " "
        + Files.deleteIfExists(dir.resolve("moved.bin")));
    check("read missing", new Step() {
      public Object run() throws Exception {
        return Files.readAllBytes(dir.resolve("missing"));
      }
    });
    check("size missing", new Step() {
      public Object run() throws Exception {
        return Files.size(dir.resolve("missing"));
      }
    });
    check("delete missing", new Step() {
      public Object run() throws Exception {
        Files.delete(dir.resolve("missing"));
        return null;
      }
    });
    check("delete non-empty", new Step() {
      public Object run() throws Exception {
        Files.delete(dir.resolve("x"));
        return null;
      }
    });
    check("createDirectory existing", new Step() {
      public Object run() throws Exception {
        return Files.createDirectory(dir.resolve("x"));
      }
    });
    check("createDirectory no parent", new Step() {
      public Object run() throws Exception {
        return Files.createDirectory(dir.resolve("p/q"));
      }
    });
    check("createFile existing", new Step() {
      public Object run() throws Exception {
        return Files.createFile(a);
      }
    });
    check("copy onto existing", new Step() {
      public Object run() throws Exception {
        return Files.copy(a, dir.resolve("b.txt"));
      }
    });
    check("move missing", new Step() {
      public Object run() throws Exception {
        return Files.move(dir.resolve("missing"), dir.resolve("m2"));
      }
    });
    check("create new existing", new Step() {
      public Object run() throws Exception {
        return Files.newOutputStream(a, StandardOpenOption.CREATE_NEW);
      }
    });
    check("write missing without create", new Step() {
      public Object run() throws Exception {
        return Files.newOutputStream(dir.resolve("none"), StandardOpenOption.WRITE);
      }
    });
    check("read option on output", new Step() {
      public Object run() throws Exception {
        return Files.newOutputStream(a, StandardOpenOption.READ);
      }
    });
    check("append option on input", new Step() {
      public Object run() throws Exception {
        return Files.newInputStream(a, StandardOpenOption.APPEND);
      }
    });
    check("malformed lines", new Step() {
      public Object run() throws Exception {
        Files.write(dir.resolve("bad.txt"), new byte[] {'o', 'k', '\n', (byte) 0xff});
        return Files.readAllLines(dir.resolve("bad.txt"));
      }
    });
    check("unmappable write", new Step() {
      public Object run() throws Exception {
        return Files.write(dir.resolve("u.txt"), Arrays.asList("\u20ac"),
            StandardCharsets.US_ASCII);
      }
    });
    List<String> names = Arrays.asList(dir.toFile().list());
    java.util.Collections.sort(names);
    System.out.println("entries " + names);
    Path rel = Paths.get("relative-name");
    System.out.println("relative " + Files.exists(rel) + " "
        + rel.toAbsolutePath().getFileName());
  }
}
