import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileVisitOption;
import java.nio.file.FileVisitResult;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.SimpleFileVisitor;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Files.walkFileTree over a tree made in a fresh temporary directory: every visit in order
 * (the directory's own listing order, the same on both runtimes), SKIP_SUBTREE,
 * SKIP_SIBLINGS, TERMINATE, depth limits, a missing start; directory streams with globs and
 * filters; basic attributes and FileTime's texts.
 */
public class WalkTree {
  static Path root;

  static String rel(Path p) {
    return root.relativize(p).toString();
  }

  static final class Recorder extends SimpleFileVisitor<Path> {
    final List<String> events = new ArrayList<String>();
    final String skipSubtree;
    final String skipSiblings;
    final String terminate;

    Recorder(String skipSubtree, String skipSiblings, String terminate) {
      this.skipSubtree = skipSubtree;
      this.skipSiblings = skipSiblings;
      this.terminate = terminate;
    }

    FileVisitResult decide(Path p) {
      String name = String.valueOf(p.getFileName());
      if (name.equals(terminate)) {
        return FileVisitResult.TERMINATE;
      }
      if (name.equals(skipSiblings)) {
        return FileVisitResult.SKIP_SIBLINGS;
      }
      if (name.equals(skipSubtree)) {
        return FileVisitResult.SKIP_SUBTREE;
      }
      return FileVisitResult.CONTINUE;
    }

    @Override
    public FileVisitResult preVisitDirectory(Path dir, BasicFileAttributes attrs) {
      events.add("pre " + rel(dir) + " " + attrs.isDirectory());
      return decide(dir);
    }

    @Override
    public FileVisitResult visitFile(Path file, BasicFileAttributes attrs) {
      events.add("file " + rel(file) + " " + attrs.isRegularFile() + " " + attrs.isDirectory()
          + " " + (attrs.isRegularFile() ? attrs.size() : -1));
      return decide(file);
    }

    @Override
    public FileVisitResult visitFileFailed(Path file, IOException exc) {
      events.add("failed " + file.getFileName() + " " + exc.getClass().getName());
      return FileVisitResult.CONTINUE;
    }

    @Override
    public FileVisitResult postVisitDirectory(Path dir, IOException exc) {
      events.add("post " + rel(dir) + " " + exc);
      return FileVisitResult.CONTINUE;
    }
  }

  public static void main(String[] args) throws Exception {
    root = Files.createTempFile("walk", ".d");
    Files.delete(root);
    Files.createDirectory(root);
    try {
      String[] files = {"a/1.txt", "a/2.java", "a/b/3.txt", "a/b/c/4.txt", "d/5.java", "e.txt",
          "f/g/h/6.txt"};
      for (String f : files) {
        Path p = root.resolve(f);
        Files.createDirectories(p.getParent());
        Files.write(p, f.getBytes(StandardCharsets.UTF_8));
      }
      Files.createDirectories(root.resolve("empty"));
      String[][] runs = {{"-", "-", "-"}, {"b", "-", "-"}, {"-", "1.txt", "-"},
          {"-", "-", "3.txt"}, {"a", "-", "-"}, {"-", "b", "-"}};
      for (String[] run : runs) {
        Recorder r = new Recorder(run[0], run[1], run[2]);
        Files.walkFileTree(root, r);
        System.out.println("walk subtree=" + run[0] + " siblings=" + run[1] + " terminate="
            + run[2] + " " + r.events.size());
        for (String e : r.events) {
          System.out.println("  " + e);
        }
      }
      for (int depth = 0; depth < 3; depth++) {
        Recorder r = new Recorder("-", "-", "-");
        Files.walkFileTree(root, EnumSet.noneOf(FileVisitOption.class), depth, r);
        System.out.println("depth " + depth + " " + r.events);
      }
      Recorder missing = new Recorder("-", "-", "-");
      Files.walkFileTree(root.resolve("nothing"), missing);
      System.out.println("missing " + missing.events);
      try {
        Files.walkFileTree(root, EnumSet.noneOf(FileVisitOption.class), -1, missing);
      } catch (IllegalArgumentException e) {
        System.out.println("negative depth: " + e.getMessage());
      }
      Recorder followed = new Recorder("-", "-", "-");
      Files.walkFileTree(root.resolve("f"), EnumSet.of(FileVisitOption.FOLLOW_LINKS), 10,
          followed);
      System.out.println("followed " + followed.events);
      try (DirectoryStream<Path> ds = Files.newDirectoryStream(root.resolve("a"))) {
        List<String> names = new ArrayList<String>();
        for (Path p : ds) {
          names.add(rel(p));
        }
        Collections.sort(names);
        System.out.println("stream " + names);
      }
      try (DirectoryStream<Path> ds = Files.newDirectoryStream(root.resolve("a"), "*.{txt,md}")) {
        for (Path p : ds) {
          System.out.println("glob " + rel(p));
        }
      }
      try (DirectoryStream<Path> ds = Files.newDirectoryStream(root,
          new DirectoryStream.Filter<Path>() {
            public boolean accept(Path p) {
              return Files.isDirectory(p);
            }
          })) {
        List<String> names = new ArrayList<String>();
        for (Path p : ds) {
          names.add(rel(p));
        }
        Collections.sort(names);
        System.out.println("directories " + names);
      }
      DirectoryStream<Path> twice = Files.newDirectoryStream(root);
      twice.iterator();
      try {
        twice.iterator();
      } catch (IllegalStateException e) {
        System.out.println("second iterator: " + e.getMessage());
      }
      twice.close();
      try {
        Files.newDirectoryStream(root.resolve("e.txt"));
      } catch (IOException e) {
        System.out.println("not a directory: " + e.getClass().getName() + " " + rel(Paths(e)));
      }
      try {
        Files.newDirectoryStream(root.resolve("nothing"));
      } catch (IOException e) {
        System.out.println("missing: " + e.getClass().getName());
      }
      BasicFileAttributes a = Files.readAttributes(root.resolve("e.txt"),
          BasicFileAttributes.class);
      System.out.println("attributes " + a.isRegularFile() + " " + a.isDirectory() + " "
          + a.isSymbolicLink() + " " + a.isOther() + " " + a.size());
      BasicFileAttributes d = Files.readAttributes(root, BasicFileAttributes.class);
      System.out.println("directory attributes " + d.isRegularFile() + " " + d.isDirectory());
      long[][] times = {{0, 0}, {1500, 0}, {-1, 0}, {86400000L * 365 * 30 + 123, 0},
          {1234567891L, 1}, {-86400001L * 365 * 2000, 0}, {-719528L * 86400000, 0},
          {-719529L * 86400000, 0}, {-719162L * 86400000, 0}, {2932897L * 86400000, 0}};
      for (long[] t : times) {
        FileTime ft = t[1] == 0 ? FileTime.fromMillis(t[0])
            : FileTime.from(t[0], TimeUnit.MICROSECONDS);
        System.out.println("time " + ft + " " + ft.toMillis() + " " + ft.to(TimeUnit.SECONDS));
      }
      System.out.println("time order " + FileTime.fromMillis(1000).compareTo(
          FileTime.from(1, TimeUnit.SECONDS)) + " " + FileTime.fromMillis(1000).equals(
          FileTime.from(1, TimeUnit.SECONDS)) + " " + (FileTime.fromMillis(5).hashCode()
          == FileTime.from(5000, TimeUnit.MICROSECONDS).hashCode()));
    } finally {
      delete(root.toFile());
    }
    System.out.println("cleaned " + Files.notExists(root));
  }

  static Path Paths(IOException e) {
    return java.nio.file.Paths.get(((java.nio.file.FileSystemException) e).getFile());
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
}
