package lib;

// More specific than ID.
public interface IMore extends ID {
  default String m() {
    return "IMore.m";
  }
}
