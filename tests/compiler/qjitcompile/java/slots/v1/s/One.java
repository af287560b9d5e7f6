package s;

// An interface with a default method.
public interface One {
  default int both() {
    return 1;
  }
}
