// Runs each of p.Linker's methods against the second version of p.Gone and
// prints the name of the linkage error each one throws, one per line.
public class LinkerMain {
  interface Call {
    void run();
  }

  static void report(String name, Call call) {
    try {
      call.run();
      System.out.println(name + " none");
    } catch (Throwable t) {
      System.out.println(name + " " + t.getClass().getName());
    }
  }

  public static void main(String[] args) {
    report("field", () -> p.Linker.field());
    report("method", p.Linker::method);
    report("nowInstance", p.Linker::nowInstance);
    report("putFinal", p.Linker::putFinal);
    report("nowPrivate", p.Linker::nowPrivate);
    report("superConstructor", p.Linker::superConstructor);
  }
}
