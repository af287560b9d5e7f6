package lib;

public class Reab implements IReab {}
