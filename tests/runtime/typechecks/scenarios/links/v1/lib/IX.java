package lib;

public interface IX {
  String y = new String("lib.IX");
}
