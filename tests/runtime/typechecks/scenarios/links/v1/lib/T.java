package lib;

public class T extends S implements IX {}
