package p;

// An interface with a default method.
public interface Greeter {
  int id();

  default int greet(int times) {
    return id() * times;
  }
}
