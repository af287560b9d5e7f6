package lib;

public interface ID {
  default String m() {
    return "ID.m";
  }
}
