package lib;

public interface IOther {
  default String m() {
    return "IOther.m";
  }
}
