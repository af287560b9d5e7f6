import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.stream.Collectors;
import java.util.stream.Stream;

// Defines every class file of a directory in a fresh loader and prints, per
// file, ACCEPT or the class of the error that defining it raised.
public class MutationLoader {
  static final class Fresh extends ClassLoader {
    Fresh() {
      super(null);
    }

    Class<?> define(byte[] bytes) {
      return defineClass(null, bytes, 0, bytes.length);
    }
  }

  public static void main(String[] args) throws Exception {
    java.util.List<Path> files;
    try (Stream<Path> s = Files.list(Paths.get(args[0]))) {
      files =
          s.filter(p -> p.toString().endsWith(".class")).sorted().collect(Collectors.toList());
    }
    for (Path p : files) {
      byte[] bytes = Files.readAllBytes(p);
      String outcome;
      try {
        new Fresh().define(bytes);
        outcome = "ACCEPT";
      } catch (Throwable t) {
        outcome = t.getClass().getName() + ": " + t.getMessage();
      }
      System.out.println(p.getFileName() + "\t" + outcome.replace('\n', ' '));
    }
  }
}
