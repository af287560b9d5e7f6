package lib;

public interface IReab extends ID {
  String m();
}
