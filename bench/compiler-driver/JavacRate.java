import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

// javac in-process (javax.tools) over the benchmark's sources, against the
// same boot class path: `warm` rounds first, then `rounds` measured ones.
// Prints the median round in nanoseconds.
// usage: JavacRate <boot classes> <source list> <output dir> <warm> <rounds>
public class JavacRate {
  public static void main(String[] args) throws IOException {
    List<String> lines = Files.readAllLines(Paths.get(args[1]));
    List<File> sources = new ArrayList<>();
    for (String line : lines) {
      if (!line.isEmpty()) sources.add(new File(line));
    }
    Path out = Paths.get(args[2]);
    Files.createDirectories(out);
    int warm = Integer.parseInt(args[3]);
    int rounds = Integer.parseInt(args[4]);
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    long[] times = new long[rounds];
    for (int r = 0; r < warm + rounds; r++) {
      long start = System.nanoTime();
      try (StandardJavaFileManager files = javac.getStandardFileManager(null, null, null)) {
        Iterable<? extends JavaFileObject> units = files.getJavaFileObjectsFromFiles(sources);
        List<String> options =
            Arrays.asList(
                "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", args[0], "-d",
                out.toString(), "-Xlint:-options");
        if (!javac.getTask(null, files, null, options, null, units).call()) {
          throw new IllegalStateException("javac failed");
        }
      }
      long elapsed = System.nanoTime() - start;
      if (r >= warm) times[r - warm] = elapsed;
    }
    Arrays.sort(times);
    System.out.println(times[rounds / 2]);
  }
}
