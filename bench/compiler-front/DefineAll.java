import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;

/**
 * The reference of the front end's benchmark: every class file below a
 * directory, read into memory first, is loaded with Class.forName(name,
 * false, loader) by a fresh loader per pass. Prints the class count and the
 * median nanoseconds of the measured passes after the warm-up passes.
 */
public final class DefineAll {
  private static final class Loader extends ClassLoader {
    private final Map<String, byte[]> bytes;

    Loader(Map<String, byte[]> bytes) {
      super(DefineAll.class.getClassLoader());
      this.bytes = bytes;
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
      byte[] b = bytes.get(name);
      if (b == null) throw new ClassNotFoundException(name);
      return defineClass(name, b, 0, b.length);
    }
  }

  public static void main(String[] args) throws Exception {
    Path dir = Paths.get(args[0]);
    int passes = Integer.parseInt(args[1]);
    int warm = Integer.parseInt(args[2]);
    Map<String, byte[]> bytes = new HashMap<>();
    try (Stream<Path> files = Files.walk(dir)) {
      for (Path p : (Iterable<Path>) files::iterator) {
        String rel = dir.relativize(p).toString();
        if (!rel.endsWith(".class")) continue;
        bytes.put(rel.substring(0, rel.length() - 6).replace('/', '.'), Files.readAllBytes(p));
      }
    }
    List<String> names = new ArrayList<>(bytes.keySet());
    Collections.sort(names);
    long[] times = new long[passes];
    for (int pass = -warm; pass < passes; ++pass) {
      Loader loader = new Loader(bytes);
      long start = System.nanoTime();
      for (String name : names) Class.forName(name, false, loader);
      long time = System.nanoTime() - start;
      if (pass >= 0) times[pass] = time;
    }
    Arrays.sort(times);
    System.out.println(names.size() + " " + times[passes / 2]);
  }
}
