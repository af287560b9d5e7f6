package lib;

// v2 redeclares m abstract.
public interface IReab extends ID {}
