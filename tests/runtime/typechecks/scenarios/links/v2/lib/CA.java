package lib;

public class CA implements IA {}
