package lib;

// Redeclares two of Object's methods: calls through it are interface calls.
public interface IObj {
  String toString();

  int hashCode();
}
