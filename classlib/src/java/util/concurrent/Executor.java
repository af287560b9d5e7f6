package java.util.concurrent;

/** Something that runs the tasks it is given, in some thread, at some time. */
public interface Executor {
  void execute(Runnable command);
}
