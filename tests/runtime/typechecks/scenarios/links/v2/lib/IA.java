package lib;

// Gains an abstract method that CA (v2) does not declare.
public interface IA {
  String m();
}
