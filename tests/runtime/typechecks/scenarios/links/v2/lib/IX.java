package lib;

// Gains a field the superclass of T also declares: the interface's wins.
public interface IX {
  String x = new String("lib.IX");
}
