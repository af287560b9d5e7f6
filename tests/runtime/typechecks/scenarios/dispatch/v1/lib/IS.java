package lib;

public interface IS {
  String m();
}
