// The loading oracle of the class road: loads each named class, without
// initialising it, through a loader that sees the same classes as the
// kernel's road (the platform's class wherever the boot directory has the
// class file, no other java.* class; every other class defined from the
// given class directories) and
// prints "<name> ok" or "<name> <class of the Throwable>" per line.
//
//   java LoadAll.java <boot dir> <names file> <class dir>...
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

public class LoadAll {
  static final class RoadLoader extends ClassLoader {
    private final Path boot;
    private final List<Path> dirs;

    RoadLoader(Path boot, List<Path> dirs) {
      super(null);
      this.boot = boot;
      this.dirs = dirs;
    }

    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
      synchronized (getClassLoadingLock(name)) {
        Class<?> c = findLoadedClass(name);
        if (c != null) return c;
        String file = name.replace('.', '/') + ".class";
        // The boot directory's classes are the platform's own.
        if (Files.isRegularFile(boot.resolve(file))) return Class.forName(name, false, null);
        if (name.startsWith("java.")) throw new ClassNotFoundException(name);
        for (Path dir : dirs) {
          Path p = dir.resolve(file);
          if (Files.isRegularFile(p)) {
            try {
              byte[] bytes = Files.readAllBytes(p);
              return defineClass(name, bytes, 0, bytes.length);
            } catch (IOException e) {
              throw new ClassNotFoundException(name, e);
            }
          }
        }
        throw new ClassNotFoundException(name);
      }
    }
  }

  public static void main(String[] args) throws Exception {
    Path boot = Path.of(args[0]);
    List<String> names = Files.readAllLines(Path.of(args[1]));
    List<Path> dirs = new java.util.ArrayList<>();
    for (int i = 2; i < args.length; i++) dirs.add(Path.of(args[i]));
    RoadLoader loader = new RoadLoader(boot, dirs);
    StringBuilder out = new StringBuilder();
    for (String name : names) {
      if (name.isEmpty()) continue;
      String result;
      try {
        Class.forName(name, false, loader);
        result = "ok";
      } catch (Throwable t) {
        result = t.getClass().getName();
      }
      out.append(name).append(' ').append(result).append('\n');
    }
    System.out.print(out);
  }
}
