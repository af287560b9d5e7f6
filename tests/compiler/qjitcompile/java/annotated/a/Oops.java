package a;

public class Oops extends Exception {}
